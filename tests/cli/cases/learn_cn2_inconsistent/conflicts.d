< a d >
[ x d ]
p a ;
p b ;
q b ;
