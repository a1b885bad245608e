# Settings of the sample's own, out of their ranges: the first start reads both back as their defaults.
SetPrivateProfileString('Game Options', 'Keyboard Scroll Speed', '151')
SetPrivateProfileString('Game Options', 'Mouse Scroll Speed', '-5')
