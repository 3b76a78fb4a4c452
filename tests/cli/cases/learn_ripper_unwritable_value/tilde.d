< a a d >
[ c1 c2 dec ]
~a x p ;
b x p ;
c y q ;
~a y q ;
b y p ;
c x q ;
~a x p ;
c y q ;
