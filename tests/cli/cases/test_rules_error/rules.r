( size, small ) -> ( class, yes ) 1 1 
( size big ) -> ( class, no ) 1 1 
