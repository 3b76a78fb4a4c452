( wind, strong ) -> ( play, no ) 2 2 
( outlook, rain ) -> ( play, maybe ) 1 1 
