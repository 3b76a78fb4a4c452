! nothing but
! comments here
