< a a d > 
[ colour size fruit ]
red small cherry ;
red small apple ;
green big melon ;
red big apple ;
green small grape ;
green small grape ;
