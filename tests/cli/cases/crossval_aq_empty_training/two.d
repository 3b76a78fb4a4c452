< a d >
[ p q ]
x y ;
z n ;
