< a x d A1 >
[ size junk class colour ]
! comment between
big 1 yes red ;
small 2 no ? ;
? 3 yes blue ;
big!glued
4 5 no red ;
