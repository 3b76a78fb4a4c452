< a a d >
[ x y z ]
1 2 3 ;
4 5 ;
