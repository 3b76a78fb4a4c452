( size, small ) -> ( class, yes ) 2 3 
( color, red ) -> ( class, no ) 1 2 
( color, ~red ) -> ( class, no ) 1 2 
( size, big ) ^ ( color, blue ) -> ( class, no ) 1 1 
