! Weather and the decision to play golf.
< a a a a d > 
[ outlook temperature humidity windy play ]
sunny hot high false no ;
sunny hot high true no ;
overcast hot high false yes ;
rain mild high false yes ;
rain cool normal false yes ;
rain cool normal true no ;
overcast cool normal true yes ;
sunny mild high false no ;
sunny cool normal false yes ;
rain mild normal false yes ;
sunny mild normal true yes ;
overcast mild high true yes ;
overcast hot normal false yes ;
rain mild high true no ;
