< d > [ c ] v ;
