( size, big ) ^ ( colour, purple ) -> ( class, yes ) 1 1
