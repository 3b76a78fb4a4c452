< a a d >
[ outlook humidity play ]
sunny high no ;
rain normal yes
