(size,big)^(colour,~red)->(class,yes)2 2
! note
(size,~big)->(class,no)1
(TRUE)->(class,yes)
