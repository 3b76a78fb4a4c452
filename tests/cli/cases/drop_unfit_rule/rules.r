( outlook, sunny ) ^ ( humidity, high ) -> ( play, no ) 3 3 
( wind, strong ) ^ ( outlook, rain ) -> ( play, no ) 2 2 
( outlook, cloudy ) ^ ( humidity, normal ) -> ( play, yes ) 5 6 
( TRUE ) -> ( play, yes ) 9 14 
