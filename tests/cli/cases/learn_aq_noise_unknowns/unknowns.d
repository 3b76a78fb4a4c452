! Unknown values match anything only in the earlier example.
< a a d >
[ colour size fruit ]
? small cherry ;
red small apple ;
red ? grape ;
red small grape ;
? ? melon ;
red big melon ;
