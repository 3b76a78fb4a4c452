< d > [ c ] v ;
