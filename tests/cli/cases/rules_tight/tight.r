! written by hand, tightly
(size,big)^(colour,~red)->(class,yes)2 2
! note
( size , ~big ) ( colour, a,b(c ) -> ( class, no ) 1 3 ! trailing note
(TRUE)->(class,yes)99999999999 7
