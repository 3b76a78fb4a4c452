! Over-specific rules for golf.d: try Dropping Conditions and Absorbtion on them.
( outlook, sunny ) ^ ( temperature, hot ) ^ ( humidity, high ) -> ( play, no ) 2 2 
( outlook, sunny ) ^ ( humidity, high ) -> ( play, no ) 3 3 
( outlook, overcast ) ^ ( windy, false ) -> ( play, yes ) 2 2 
( outlook, overcast ) -> ( play, yes ) 4 4 
( outlook, rain ) ^ ( windy, false ) -> ( play, yes ) 3 3 
( outlook, rain ) ^ ( windy, true ) -> ( play, no ) 2 2 
( temperature, cool ) ^ ( humidity, normal ) -> ( play, yes ) 3 4 
( outlook, sunny ) ^ ( humidity, normal ) -> ( play, yes ) 2 2 
( TRUE ) -> ( play, yes ) 9 14 
