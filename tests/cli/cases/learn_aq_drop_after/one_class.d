< a a d >
[ x y d ]
p q k ;
s r k ;
