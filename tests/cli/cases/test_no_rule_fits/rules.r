( weight, 3 ) -> ( class, no ) 1 1 
( height, 2 ) ^ ( size, small ) -> ( class, yes ) 2 5 
