< a a d >
[ x y d ]
b c Q ;
a c P ;
a b Q ;
c b P ;
c b P ;
b b Q ;
c a Q ;
c c Q ;
