< a a d >
[ x y d ]
b c P ;
c b Q ;
c c P ;
a c Q ;
b c P ;
a a P ;
a b P ;
