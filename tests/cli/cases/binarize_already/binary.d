< a d >
[ windy play ]
true yes ;
false no ;
