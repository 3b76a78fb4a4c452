< a a d > 
[ color size ok ]
! a comment line
red big yes ;
green ? no ;
blue big yes ;
red small ? ;
