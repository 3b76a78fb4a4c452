< a d >
[ x y ]
* p ;
1 q ;
? r ;
