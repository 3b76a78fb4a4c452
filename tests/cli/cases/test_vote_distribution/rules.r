! Start Time: 12:00:00
! Stop Time: 12:00:00
( tears, reduced ) -> ( lenses, none ) 12 12 
( astigmatic, yes ) -> ( lenses, none ) 8 12 
( astigmatic, no ) -> ( lenses, none ) 7 12 
( astigmatic, no ) ^ ( tears, normal ) -> ( lenses, soft ) 5 6 
( prescription, myope ) ^ ( astigmatic, yes ) ^ ( tears, normal ) -> ( lenses, hard ) 3 3 
( age, young ) ^ ( astigmatic, yes ) ^ ( tears, normal ) -> ( lenses, hard ) 2 2 
