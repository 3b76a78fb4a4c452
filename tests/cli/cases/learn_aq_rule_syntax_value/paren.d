< a a d >
[ p q r ]
x) y yes ;
z y no ;
