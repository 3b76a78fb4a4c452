< d >
[ d ]
a ;
b ;
a ;
