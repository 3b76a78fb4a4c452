! Columns: one dropped, flags kept as written.
< A1 x d a >
[ size junk class colour ]
! a comment line between examples
big 1 yes red ;
small 2 no ? ;
? 3 yes blue ;
big!glued to the next line
4 5 no red ;
small,6 no red ;
