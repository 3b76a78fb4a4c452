( outlook, sunny ) -> ( play, no ) 3 3 4
( outlook, rain ) -> ( play, yes ) 1 1
