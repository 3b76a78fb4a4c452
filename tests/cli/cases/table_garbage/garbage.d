comment without its mark
< a d >
[ x y ]
1 2 ;
