callback( {"client_id":"361582905","openid":"QQOPENID1"} );
