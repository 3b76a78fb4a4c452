< a d >
[ p q ]
~a y ;
b n ;
