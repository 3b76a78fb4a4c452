< a d >
[ p q ]
x y ;
! between
z n ;
! at the end
