#ifndef -A
