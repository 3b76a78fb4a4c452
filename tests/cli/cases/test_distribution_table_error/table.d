< a a d >
[ size color class ]
small red yes ;
big red ;
