< a d >
[ id class ]
e1 c1 ;
e2 c2 ;
e3 c0 ;
e4 c1 ;
e5 c2 ;
e6 c0 ;
e7 c1 ;
e8 c2 ;
e9 c0 ;
e10 c1 ;
