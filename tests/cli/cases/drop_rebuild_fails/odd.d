! The decision column name holds a ")", which a rule set cannot hold.
< a a d >
[ size colour cla)ss ]
big red yes ;
big blue no ;
small red no ;
