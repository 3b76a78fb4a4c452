< a d >
[ x ]
1 a ;
