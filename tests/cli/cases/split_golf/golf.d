< a a a d > 
[ outlook temperature windy play ]
sunny hot false no ;
rain mild true yes ;
overcast ? false yes ;
sunny ? true no ;
rain cool false yes ;
