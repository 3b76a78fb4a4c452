( a, x ) -> ( c, y ) 7
( a, z ) -> ( c, n )
