< a d >
[ x d ]
? a ;
p b ;
