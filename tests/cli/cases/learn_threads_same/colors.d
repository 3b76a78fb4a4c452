< a a d >
[ color size class ]
red small yes ;
blue small no ;
green big no ;
red big yes ;
blue big no ;
green small yes ;
