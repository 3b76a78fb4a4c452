< a a a d >
[ outlook windy humid play ]
sunny ? high no ;
sunny false high no ;
rain false normal yes ;
? true normal yes ;
overcast true high yes ;
rain true high no ;
sunny false normal yes ;
rain false high ? ;
overcast false normal yes ;
sunny true high no ;
