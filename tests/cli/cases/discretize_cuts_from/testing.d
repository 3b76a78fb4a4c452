< a a a d >
[ x name y class ]
-7 p 20 a ;
2.5 q 20.5 b ;
99 r ? b ;
