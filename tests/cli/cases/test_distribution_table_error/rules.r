( size, small ) ^ ( color, red ) -> ( class, yes ) 1 1 
( color, blue ) -> ( class, maybe ) 0 2 
( TRUE ) -> ( class, no ) 2 5 
