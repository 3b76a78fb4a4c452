! Hand-written rules for golf.d.
( outlook, overcast ) -> ( play, yes ) 4 4 
( outlook, sunny ) ^ ( humidity, high ) -> ( play, no ) 3 3 
( outlook, rain ) ^ ( windy, true ) -> ( play, no ) 2 2 
( TRUE ) -> ( play, yes ) 9 14 
