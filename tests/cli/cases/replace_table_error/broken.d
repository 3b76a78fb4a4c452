< a d >
[ x d ]
p ;
