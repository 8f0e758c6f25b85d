</check> x
