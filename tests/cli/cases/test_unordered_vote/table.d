< a a d >
[ size color class ]
small red yes ;
big red no ;
small blue yes ;
big blue no ;
small ? no ;
